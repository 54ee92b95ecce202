// The matrices of track evaluation, row vectors as everywhere: a point is moved by the negative
// origin, scaled, rotated about z (degrees) and moved to the position.
#pragma once

#include "gfx/matrix.h"

void SeqMatrix_Build(Matrix4x4& out, float origin_x, float origin_y, float scale_x, float scale_y,
                     float degrees, float x, float y);
void SeqMatrix_Identity(Matrix4x4& out);
// out = a x b for the 2D transforms these two build (z and w untouched); out must not be a or b.
void SeqMatrix_Multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
