#include "data/data_install.h"

#include "data/buffer_table.h"
#include "gfx/hooks.h"

void Data_InstallHooks() {
    Gfx_BufferGet = Buffer_Get;
    Gfx_BufferCreate = Buffer_Create;
    Gfx_BufferFree = Buffer_Free;
}
