// Backgrounds and tile sets: the images that legacy room backgrounds and tiles draw.
// Interim: a table of background sizes that tests fill (`Background_AddForTest`), with the
// lookups room loading needs, until the backgrounds-and-tilesets issue brings the "BGND" chunk.
#pragma once

#include <cstdint>

class CBackground {
public:
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

    int32_t m_width = 0;
    int32_t m_height = 0;
};

bool Background_Exists(int32_t index);
// The background, or null for an index that names none.
CBackground* Background_Data(int32_t index);

// Appends a background of the given size and answers its index.
int32_t Background_AddForTest(int32_t width, int32_t height);
void Background_ClearForTest();
