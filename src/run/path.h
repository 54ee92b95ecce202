// Path resources: CPath turns control points (x, y, speed factor in percent) into a straight or
// smoothed, open or closed polyline with running distances, so a fraction of the length maps to a
// position. The path list holds the paths of the "PATH" chunk and those made at run time, indexed
// from 0; a deleted path leaves a hole and later indices keep their values.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_data_reader.h"

struct PathPoint {
    float x, y, speed;
};
struct PathCurvePoint {
    float x, y, speed, distance;
};

class CPath {
public:
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Takes kind, closed, precision and the points of a checked record.
    void LoadFromChunk(int32_t kind, bool closed, int32_t precision, const PathPoint* points, int32_t count);
    void Assign(const CPath* other);
    void Clear();
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);
    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t n, float x, float y, float speed);
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);
    const PathPoint& GetPoint(int32_t n) const;

    // Position and speed factor at fraction t of the length.
    PathCurvePoint GetPosition(float t) const;
    float GetX(float t) const { return GetPosition(t).x; }
    float GetY(float t) const { return GetPosition(t).y; }
    float GetSpeed(float t) const { return GetPosition(t).speed; }
    float GetLength() const { return m_length; }
    int32_t GetNumberOfPoints() const { return m_pointCount; }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    int32_t GetCurveCount() const { return m_curveCount; }
    const PathCurvePoint& GetCurvePoint(int32_t n) const { return m_curve[n]; }
    int32_t GetPointCapacity() const { return m_pointCapacity; }
    int32_t GetCurveCapacity() const { return m_curveCapacity; }

    void Reverse();
    void Shift(float dx, float dy);
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Scale(float xscale, float yscale);
    void Append(const CPath* other);

    // One line strip of the curve; unless absolute, moved so its start lies at (x, y).
    void Draw(bool absolute, float x, float y) const;

private:
    void ComputeCurve();
    void ComputeStraight();
    void ComputeSmooth();
    void Subdivide(const PathPoint& a, const PathPoint& b, const PathPoint& c, int32_t depth);
    void AddCurvePoint(float x, float y, float speed);
    void ComputeDistances();
    void Centre(float* cx, float* cy) const;

    int32_t m_pointCapacity = 0;
    PathPoint* m_points = nullptr;
    int32_t m_curveCapacity = 0;
    PathCurvePoint* m_curve = nullptr;
    int32_t m_pointCount = 0;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    int32_t m_curveCount = 0;
    float m_length = 0;
};

// The path list.
void Path_Init();
void Path_FreeAll();
// Replaces the list with the chunk's entries; false with "PATH: … at offset 0x…" for a bad chunk.
bool Path_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
int32_t Path_CountDefined();
// The list length, holes included.
int32_t Path_Count();
bool Path_Exists(int32_t index);
CPath* Path_Get(int32_t index);
const char* Path_GetName(int32_t index);
int32_t Path_Find(const char* name);
int32_t Path_Add();
bool Path_Delete(int32_t index);
int32_t Path_Duplicate(int32_t index);
bool Path_Assign(int32_t target, int32_t source);
// The "draw_path" entry: reports an index without a path.
void Path_DrawIndex(int32_t index, float x, float y, bool absolute);

// Registers the "PATH" reader with the loader.
void Path_RegisterChunkReaders();
