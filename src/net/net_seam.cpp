#include "net/net_seam.h"

void Network_FreeAllSockets() {}
void InitNetworkingFunctions() {}
void InitPushFunctions() {}
void Network_Process() {}

void Push_Process() {}
