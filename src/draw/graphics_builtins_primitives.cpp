// The primitive built-ins: each reads its arguments in position order and calls one shape routine.
// None stores a result.
#include "core/arg_access.h"
#include "core/runtime_error.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/hooks.h"
#include "draw/primitives.h"
#include "gfx/colour.h"

namespace {

// The plain rounded rectangles always round their corners by this much.
constexpr float kRoundRectRadius = 10.0f;

// The argument is read as a signed integer and its bits are kept, so -1 becomes 0xFFFFFFFF.
// Nothing is masked off: bits above the low 24 reach the shape routine as the script gave them.
uint32_t Colour(const RValue* args, int index) {
    return static_cast<uint32_t>(Arg_GetInt32(args, index));
}

// An outline read as a float counts from above 0 (a bool would need more than 0.5).
bool FloatOutline(const RValue* args, int index) {
    // An outline of 0.3 counts as set here, while the bool reading turns it down. Zero, negative
    // numbers and NaN all give a filled shape, since the comparison is false for them.
    return Arg_GetFloat(args, index) > 0.0f;
}

}  // namespace

void F_DrawPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<2>(args, 0);
    Draw_Point(p.v[0], p.v[1]);
}

void F_DrawPointColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<2>(args, 0);
    // A single read may stay inside the call because the floats were already taken above, so no
    // second read competes with it for order.
    Draw_PointColour(Colour(args, 2), p.v[0], p.v[1]);
}

void F_DrawLine(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    Draw_Line(p.v[0], p.v[1], p.v[2], p.v[3]);
}

void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<5>(args, 0);
    // The fifth float is the line's width, which follows the two end points.
    Draw_LineWidth(p.v[0], p.v[1], p.v[2], p.v[3], p.v[4]);
}

void F_DrawLineColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    // The two colours go into locals so that argument 4 is read before argument 5. Written
    // directly into the call, their order would be up to the compiler, and with two bad arguments
    // the error could name the later one.
    const uint32_t c1 = Colour(args, 4);
    const uint32_t c2 = Colour(args, 5);
    Draw_LineColour(c1, c2, p.v[0], p.v[1], p.v[2], p.v[3]);
}

void F_DrawLineWidthColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<5>(args, 0);
    // The width holds position 4 in this form, so the colours sit one place further on than in
    // F_DrawLineColour.
    const uint32_t c1 = Colour(args, 5);
    const uint32_t c2 = Colour(args, 6);
    Draw_LineWidthColour(c1, c2, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4]);
}

void F_DrawRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    // Scripts pass the outline flag last, but the shape routines take it ahead of the coordinates.
    // The floats are read first all the same, so a bad coordinate is reported before a bad flag.
    Draw_Rectangle(Arg_GetBool(args, 4), p.v[0], p.v[1], p.v[2], p.v[3]);
}

void F_DrawRectangleColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    uint32_t c[4];
    // Positions 4 to 7 hold one colour per corner, which puts the outline flag at 8.
    for (int i = 0; i < 4; ++i) c[i] = Colour(args, 4 + i);
    Draw_RectangleColour(c[0], c[1], c[2], c[3], Arg_GetBool(args, 8), p.v[0], p.v[1], p.v[2], p.v[3]);
}

void F_DrawRoundrect(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    // The script has no say in the rounding here: the fixed radius is passed for both directions.
    // The _ext form takes the two radii from arguments 4 and 5.
    Draw_RoundRect(Arg_GetBool(args, 4), p.v[0], p.v[1], p.v[2], p.v[3], kRoundRectRadius, kRoundRectRadius);
}

void F_DrawRoundrectExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<6>(args, 0);
    // This form reads its outline as a float, while its coloured twin below reads a bool, so an
    // outline of 0.3 is an outline here and a filled shape there.
    Draw_RoundRect(FloatOutline(args, 6), p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]);
}

void F_DrawRoundrectColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    const uint32_t c1 = Colour(args, 4);
    const uint32_t c2 = Colour(args, 5);
    Draw_RoundRectColour(c1, c2, Arg_GetBool(args, 6), p.v[0], p.v[1], p.v[2], p.v[3], kRoundRectRadius,
                         kRoundRectRadius);
}

void F_DrawRoundrectColourExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<6>(args, 0);
    const uint32_t c1 = Colour(args, 6);
    const uint32_t c2 = Colour(args, 7);
    Draw_RoundRectColour(c1, c2, Arg_GetBool(args, 8), p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]);
}

void F_DrawTriangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<6>(args, 0);
    // Three corners take six floats, and the outline at 6 follows the float rule.
    // F_DrawTriangleColour reads its own outline, at 9, as a bool.
    Draw_Triangle(FloatOutline(args, 6), p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]);
}

void F_DrawTriangleColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<6>(args, 0);
    const uint32_t c1 = Colour(args, 6);
    const uint32_t c2 = Colour(args, 7);
    const uint32_t c3 = Colour(args, 8);
    Draw_TriangleColour(c1, c2, c3, Arg_GetBool(args, 9), p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]);
}

void F_DrawCircle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<3>(args, 0);
    Draw_Circle(Arg_GetBool(args, 3), p.v[0], p.v[1], p.v[2]);
}

void F_DrawCircleColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<3>(args, 0);
    const uint32_t c1 = Colour(args, 3);
    const uint32_t c2 = Colour(args, 4);
    Draw_CircleColour(c1, c2, Arg_GetBool(args, 5), p.v[0], p.v[1], p.v[2]);
}

void F_DrawEllipse(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    Draw_Ellipse(Arg_GetBool(args, 4), p.v[0], p.v[1], p.v[2], p.v[3]);
}

void F_DrawEllipseColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    const uint32_t c1 = Colour(args, 4);
    const uint32_t c2 = Colour(args, 5);
    Draw_EllipseColour(c1, c2, Arg_GetBool(args, 6), p.v[0], p.v[1], p.v[2], p.v[3]);
}

void F_DrawArrow(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<5>(args, 0);
    Draw_Arrow(p.v[0], p.v[1], p.v[2], p.v[3], p.v[4]);
}

void F_DrawButton(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    Draw_Button(Arg_GetBool(args, 4), p.v[0], p.v[1], p.v[2], p.v[3]);
}

void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<5>(args, 0);
    // The back colour comes first, then the colours for the two ends of the scale, at positions 6
    // and 7.
    const uint32_t back = Colour(args, 5);
    const uint32_t low = Colour(args, 6);
    const uint32_t high = Colour(args, 7);
    // The direction is passed on unchecked, so its range is for Draw_HealthBar to deal with. It
    // and the two flags are read into locals to keep positions 8, 9 and 10 in order.
    const int32_t direction = Arg_GetInt32(args, 8);
    const bool show_back = Arg_GetBool(args, 9);
    const bool show_border = Arg_GetBool(args, 10);
    // The script names only the two end colours, and the middle one is mixed here at the halfway
    // point. With low 0x0000FF (red) and high 0x00FF00 (green), it has about half of each
    // component, a dark yellow.
    Draw_HealthBar(back, low, Colour_Merge(low, high, 0.5f), high, direction, show_back, p.v[0], p.v[1],
                   p.v[2], p.v[3], p.v[4], show_border);
}

void F_DrawPath(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The path is looked up before anything else is read, so an unknown index raises only the path
    // error, even when later arguments are bad too.
    const CPath* path = Draw_FindPath(Arg_GetInt32(args, 0));
    if (!path) {
        Runtime_ErrorText("Trying to drawn non-existing path.");
        return;
    }
    // An absolute path is drawn where it lies: x and y are never read.
    if (Arg_GetBool(args, 3)) {
        // The zeros merely fill the offset parameters. The flag at position 3 has to be read ahead
        // of positions 1 and 2, because it decides whether those are looked at.
        Draw_DrawPath(path, true, 0.0f, 0.0f);
        return;
    }
    // Only a relative path gets this far, so a bad x or y raises an error for that kind alone.
    const auto p = ReadFloats<2>(args, 1);
    Draw_DrawPath(path, false, p.v[0], p.v[1]);
}

void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The -1 stands where the textured form passes its texture and means that there is none.
    Draw_PrimitiveBegin(Arg_GetInt32(args, 0), -1);
}

void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The kind is read in its own statement so that position 0 comes before the texture at
    // position 1.
    const int32_t kind = Arg_GetInt32(args, 0);
    // A texture can arrive as a pointer value or as a plain number, and this read accepts both.
    Draw_PrimitiveBegin(kind, Arg_GetPtrOrInt(args, 1));
}

void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Scripts call begin, then the vertex functions, then end. The handlers keep no record of that
    // order themselves; the primitive being built lives behind the Draw_ functions.
    Draw_PrimitiveEnd();
}

void F_DrawVertex(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<2>(args, 0);
    Draw_Vertex(p.v[0], p.v[1]);
}

void F_DrawVertexColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<2>(args, 0);
    const uint32_t colour = Colour(args, 2);
    // Argument 3, the alpha, is the last one and the only read left in the call, so the order
    // still holds.
    Draw_VertexColour(colour, p.v[0], p.v[1], Arg_GetFloat(args, 3));
}

void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    Draw_VertexTexture(p.v[0], p.v[1], p.v[2], p.v[3]);
}

void F_DrawVertexTextureColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const auto p = ReadFloats<4>(args, 0);
    const uint32_t colour = Colour(args, 4);
    // The two texture coordinates push the colour to position 4 and the alpha to 5.
    Draw_VertexTextureColour(colour, p.v[0], p.v[1], p.v[2], p.v[3], Arg_GetFloat(args, 5));
}
