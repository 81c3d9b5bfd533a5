/*
 * Writes the path stream and reads it back. Writer calls append bytes through Put, which stops
 * appending once PathBytes refuses. A writer state decides whether a layer marker or closing bytes
 * are still needed. The reader keeps its byte position in ShapePathState::Packed and its pen in
 * the state's reserved words. ReadPathInfo consumes a path header and its start point, and
 * ReadEdge consumes one edge at a time, halting before the next path, layer or shape end. A short
 * or malformed read parks the position at the stream's end, so every later read ends too.
 */
#include "uikit/orl/shape/shape_path_data.h"

#include "uikit/kernel/memory_heap.h"

#include <cstring>

namespace Calyxa::Orl {

uint32_t PackUInt(uint32_t value, uint8_t out[4]) {
  // Example: 200 needs one extra byte. The first byte is (200 << 2 | 1) & 0xFF = 0x21, carrying
  // the low six bits, and the second is 200 >> 6 = 3.
  value &= 0x3FFFFFFFu;
  const uint32_t extra = value < 64 ? 0 : value < 16384 ? 1 : value < 4194304 ? 2 : 3;
  out[0] = uint8_t(((value << 2) | extra) & 0xFF);
  for (uint32_t i = 1; i <= extra; ++i) out[i] = uint8_t((value >> (6 + 8 * (i - 1))) & 0xFF);
  return extra + 1;
}

bool UnpackUInt(const uint8_t* data, uint32_t size, uint32_t* pos, uint32_t* value) {
  uint32_t p = *pos;
  if (p >= size) return false;
  const uint32_t first = data[p];
  const uint32_t extra = first & 3;
  // Here p < size, so size - p - 1 cannot wrap, and a value running past the data is refused
  // before any of its bytes are read.
  if (extra > size - p - 1) return false;
  uint32_t v = first >> 2;
  for (uint32_t i = 1; i <= extra; ++i) v |= uint32_t(data[p + i]) << (6 + 8 * (i - 1));
  *pos = p + 1 + extra;
  *value = v;
  return true;
}

bool PathBytes::Append(const void* bytes, uint32_t count) {
  // Written as a subtraction so that size_ + count cannot wrap; size_ never exceeds kMaxSize.
  if (count > kMaxSize - size_) return false;
  const uint32_t need = size_ + count;
  if (need > capacity_) {
    // Adds a quarter more than needed, then rounds up to a multiple of 4: a need of 10 gives 12,
    // and a need of 100 gives 128.
    uint32_t grown = need + need / 4;
    grown = (grown + 3) & ~3u;
    MemoryHeap* heap = GlobalHeap;
    void* block = data_ ? heap->Realloc(data_, grown) : heap->Alloc(grown);
    // On refusal, data_, size_ and capacity_ keep their values.
    if (!block) return false;
    data_ = static_cast<uint8_t*>(block);
    capacity_ = grown;
  }
  std::memcpy(data_ + size_, bytes, count);
  size_ = need;
  return true;
}

bool PathBytes::Assign(const PathBytes& other) {
  Clear();
  // An empty source succeeds without copying; Clear keeps this object's storage for the copy.
  return other.size_ == 0 || Append(other.data_, other.size_);
}

void PathBytes::Free() {
  if (data_) GlobalHeap->Free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

ShapePathData::~ShapePathData() = default;

uint32_t ShapePathData::AddFillStyle(uint32_t color, Render::PaintFill* fill) {
  fills_.emplace_back();
  fills_.back().Color = color;
  fills_.back().SetFill(fill);
  // The new style's index is the table size after insertion, counting from 1.
  return uint32_t(fills_.size());
}

uint32_t ShapePathData::AddLineStyle(const StrokeStyle& style) {
  lines_.push_back(style);
  return uint32_t(lines_.size());
}

const FillStyle* ShapePathData::FillStyleAt(uint32_t index) const {
  return index >= 1 && index <= fills_.size() ? &fills_[index - 1] : nullptr;
}

const StrokeStyle* ShapePathData::LineStyleAt(uint32_t index) const {
  return index >= 1 && index <= lines_.size() ? &lines_[index - 1] : nullptr;
}

void ShapePathData::CopyStyles(const ShapeData& other) {
  fills_.assign(other.GetFillStyleCount(), FillStyle());
  // Entries that the other shape fails to give stay default-constructed.
  for (uint32_t i = 0; i < fills_.size(); ++i) other.GetFillStyle(i + 1, &fills_[i]);
  lines_.assign(other.GetStrokeStyleCount(), StrokeStyle());
  for (uint32_t i = 0; i < lines_.size(); ++i) other.GetStrokeStyle(i + 1, &lines_[i]);
}

bool ShapePathData::GetFillStyle(uint32_t index, FillStyle* out) const {
  const FillStyle* style = FillStyleAt(index);
  if (!style) return false;
  *out = *style;
  return true;
}

bool ShapePathData::GetStrokeStyle(uint32_t index, StrokeStyle* out) const {
  const StrokeStyle* style = LineStyleAt(index);
  if (!style) return false;
  *out = *style;
  return true;
}

void ShapePathData::Put(const void* bytes, uint32_t count) {
  // After the first refused append every later write is dropped, so the stream holds a prefix of
  // what was written.
  if (overflow_) return;
  if (!bytes_.Append(bytes, count)) overflow_ = true;
}

void ShapePathData::PutPoint(float x, float y) {
  // Little-endian, as the stream is read back on any host.
  uint8_t b[8];
  uint32_t u[2];
  std::memcpy(&u[0], &x, 4);
  std::memcpy(&u[1], &y, 4);
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 4; ++k) b[i * 4 + k] = uint8_t(u[i] >> (8 * k));
  }
  Put(b, 8);
}

void ShapePathData::BeginLayer() {
  PutByte(PathCmd_NewLayer);
  state_ = Writer_ShapeOpen;
}

uint32_t ShapePathData::StartPath(uint32_t fill0, uint32_t fill1, uint32_t line) {
  // The first path of a fresh stream gets a layer marker, so a reader's first ReadPathInfo reports
  // new styles.
  if (state_ == Writer_Empty) {
    PutByte(PathCmd_NewLayer);
    state_ = Writer_ShapeOpen;
  }
  // One command byte plus three packed integers of at most 4 bytes each.
  uint8_t b[13];
  b[0] = PathCmd_PathStart;
  uint32_t n = 1;
  n += PackUInt(fill0, b + n);
  n += PackUInt(fill1, b + n);
  const uint32_t last = PackUInt(line, b + n);
  n += last;
  Put(b, n);
  state_ = Writer_PathStarted;
  return last;
}

void ShapePathData::MoveTo(float x, float y) {
  PutByte(PathCmd_MoveTo);
  PutPoint(x, y);
  // The move's point is both the figure start that CloseFigure returns to and the current point.
  startX_ = curX_ = x;
  startY_ = curY_ = y;
  state_ = Writer_AfterMove;
}

void ShapePathData::LineTo(float x, float y) {
  PutByte(PathCmd_LineTo);
  PutPoint(x, y);
  curX_ = x;
  curY_ = y;
  state_ = Writer_AfterEdge;
}

void ShapePathData::CurveTo(float cx, float cy, float ax, float ay) {
  PutByte(PathCmd_QuadTo);
  PutPoint(cx, cy);
  PutPoint(ax, ay);
  curX_ = ax;
  curY_ = ay;
  state_ = Writer_AfterEdge;
}

void ShapePathData::CubicTo(float c1x, float c1y, float c2x, float c2y, float ax, float ay) {
  PutByte(PathCmd_CubicTo);
  PutPoint(c1x, c1y);
  PutPoint(c2x, c2y);
  PutPoint(ax, ay);
  curX_ = ax;
  curY_ = ay;
  state_ = Writer_AfterEdge;
}

void ShapePathData::ClosePath() {
  PutByte(PathCmd_PathEnd);
  state_ = Writer_PathEnded;
}

void ShapePathData::CloseFigure() {
  // A NaN on either side counts as away from the start.
  if (!(curX_ == startX_) || !(curY_ == startY_)) LineTo(startX_, startY_);
  ClosePath();
}

void ShapePathData::EndShape() {
  if (state_ == Writer_Empty || state_ == Writer_ShapeEnded) return;
  // A path left open, e.g. after MoveTo or an edge, gets its path end first; a second call after
  // the shape end writes nothing.
  if (state_ != Writer_PathEnded) PutByte(PathCmd_PathEnd);
  PutByte(PathCmd_ShapeEnd);
  state_ = Writer_ShapeEnded;
}

void ShapePathData::Clear() {
  bytes_.Clear();
  fills_.clear();
  lines_.clear();
  state_ = Writer_Empty;
  startX_ = startY_ = curX_ = curY_ = 0;
  overflow_ = false;
}

bool ShapePathData::SetBytes(const uint8_t* data, uint32_t size) {
  bytes_.Clear();
  overflow_ = false;
  if (size && !bytes_.Append(data, size)) return false;
  // A non-empty stream counts as ended, so EndShape adds nothing and later paths follow without a
  // layer marker; on refusal the stream is left empty and the writer state is unchanged.
  state_ = size ? Writer_ShapeEnded : Writer_Empty;
  return true;
}

namespace {

// The walk's cursor over the stream; every read is checked and a short one ends the walk.
struct ByteCursor {
  const uint8_t* data;
  uint32_t size;
  uint32_t pos;

  bool Point(float* out) {
    // Tests pos > size first so that size - pos cannot wrap.
    if (pos > size || size - pos < 8) return false;
    for (int i = 0; i < 2; ++i) {
      uint32_t u = 0;
      for (int k = 0; k < 4; ++k) u |= uint32_t(data[pos + i * 4 + k]) << (8 * k);
      std::memcpy(&out[i], &u, 4);
    }
    pos += 8;
    return true;
  }
};

// The pen (the last point read) rides in the state's spare words.
void SetPen(ShapePathState* state, float x, float y) {
  std::memcpy(&state->Reserved[0], &x, 4);
  std::memcpy(&state->Reserved[1], &y, 4);
}

void GetPen(const ShapePathState* state, float* out) {
  std::memcpy(&out[0], &state->Reserved[0], 4);
  std::memcpy(&out[1], &state->Reserved[1], 4);
}

}  // namespace

int ShapePathData::ReadPathInfo(ShapePathState* state, float start[2], uint32_t styles[3]) const {
  // The walk resumes at the byte offset kept in state->Packed.
  ByteCursor c{bytes_.Data(), bytes_.Size(), state->Packed};
  state->Started = true;
  int result = Path_Next;
  for (;;) {
    // Parking Packed at the size makes every later call end as well.
    if (c.pos >= c.size) {
      state->Packed = c.size;
      return Path_End;
    }
    const uint8_t cmd = c.data[c.pos++];
    if (cmd == PathCmd_ShapeEnd) {
      state->Packed = c.pos;
      return Path_End;
    }
    // Any byte other than a layer marker or shape end is taken as the path start command, whatever
    // its value.
    if (cmd != PathCmd_NewLayer) break;
    // The marker stands before the path start, whose byte it passes over; a layer left empty
    // (a marker before another marker or the shape end) gives no path.
    result = Path_NewStyles;
    if (c.pos < c.size && (c.data[c.pos] == PathCmd_NewLayer || c.data[c.pos] == PathCmd_ShapeEnd)) continue;
    if (c.pos < c.size) ++c.pos;
    break;
  }
  // Reads fill 0, fill 1 and line; a short value ends the walk.
  uint32_t s[3];
  for (uint32_t& v : s) {
    if (!UnpackUInt(c.data, c.size, &c.pos, &v)) {
      state->Packed = c.size;
      return Path_End;
    }
  }
  float pen[2];
  // A path without a move starts at the pen left by the previous path.
  GetPen(state, pen);
  if (c.pos < c.size && c.data[c.pos] == PathCmd_MoveTo) {
    ++c.pos;
    if (!c.Point(pen)) {
      state->Packed = c.size;
      return Path_End;
    }
  }
  // Indices outside the tables name no style.
  state->Fill0 = s[0] <= fills_.size() ? s[0] : 0;
  state->Fill1 = s[1] <= fills_.size() ? s[1] : 0;
  state->Line = s[2] <= lines_.size() ? s[2] : 0;
  styles[0] = state->Fill0;
  styles[1] = state->Fill1;
  styles[2] = state->Line;
  start[0] = pen[0];
  start[1] = pen[1];
  SetPen(state, pen[0], pen[1]);
  state->Packed = c.pos;
  return result;
}

int ShapePathData::ReadEdge(ShapePathState* state, float* coords) const {
  ByteCursor c{bytes_.Data(), bytes_.Size(), state->Packed};
  // At the end the position stays where it is, so repeated calls keep answering Edge_End.
  if (c.pos >= c.size) return Edge_End;
  const uint8_t cmd = c.data[c.pos];
  // A path start, layer or shape end inside a path ends it and stays for the next ReadPathInfo.
  if (cmd == PathCmd_NewLayer || cmd == PathCmd_PathStart || cmd == PathCmd_ShapeEnd) return Edge_End;
  ++c.pos;
  const int points = cmd == PathCmd_QuadTo ? 2 : cmd == PathCmd_CubicTo ? 3 : cmd <= PathCmd_LineTo ? 1 : 0;
  for (int i = 0; i < points; ++i) {
    if (!c.Point(coords + 2 * i)) {
      state->Packed = c.size;
      return Edge_End;
    }
  }
  state->Packed = c.pos;
  if (points == 0) return Edge_End;  // a path end, or a byte that is no command
  // The pen becomes the edge's last point, where a following path without a move will start.
  SetPen(state, coords[2 * points - 2], coords[2 * points - 1]);
  return points;
}

void ShapePathData::SkipPathData(ShapePathState* state) const {
  float coords[6];
  // Consumes the path's end byte too, but halts before a path start, layer marker or shape end.
  while (ReadEdge(state, coords) != Edge_End) {
  }
}

ShapeData* ShapePathData::Clone() const {
  // Copies the style tables, the bytes and the writer position, so the copy can be read or written
  // further; a refused byte copy releases it and returns null.
  auto* copy = new ShapePathData();
  if (!copy) return nullptr;
  copy->fills_ = fills_;
  copy->lines_ = lines_;
  if (!copy->bytes_.Assign(bytes_)) {
    copy->Release();
    return nullptr;
  }
  copy->state_ = state_;
  copy->startX_ = startX_;
  copy->startY_ = startY_;
  copy->curX_ = curX_;
  copy->curY_ = curY_;
  return copy;
}

}  // namespace Calyxa::Orl
