#pragma once
// Seeds of the shape path target, written by the corpus writer with the project's own path
// writers: a square, curves and a cubic, a stroked path in two drawing layers, in the path
// command format and in the packed drawing format.

#include "uikit/kernel/system.h"
#include "uikit/orl/shape/drawing_shape.h"
#include "uikit/orl/shape/shape_path_data.h"

#include <cstdint>
#include <string>

template <typename StoreF>
bool WriteShapePathSeeds(const std::string& corpus, StoreF Store) {
  using namespace Calyxa;
  using namespace Calyxa::Orl;
  Calyxa::System system;
  const std::string folder = corpus + "/shape_path_fuzz";
  bool ok = true;
  for (uint8_t aa : {uint8_t(0), uint8_t(2)}) {
    auto* paths = new ShapePathData();
    paths->StartPath(1, 0, 0);
    paths->MoveTo(0, 0);
    paths->LineTo(2000, 0);
    paths->CurveTo(2500, 1000, 2000, 2000);
    paths->CubicTo(1500, 3000, 500, 1000, 0, 2000);
    paths->CloseFigure();
    paths->BeginLayer();
    paths->StartPath(2, 3, 2);
    paths->MoveTo(500, 500);
    paths->LineTo(1500, 500);
    paths->LineTo(1000, 1500);
    paths->CloseFigure();
    paths->EndShape();
    const PathBytes& b = paths->GetBytes();
    ok = Store(folder, aa ? "commands_aa" : "commands",
               std::string(1, char(aa)) + std::string(reinterpret_cast<const char*>(b.Data()), b.Size())) && ok;
    paths->Release();

    auto* drawing = new DrawingShape();
    Render::PathWriteState at;
    drawing->WritePathHeader(&at, 2, 1, 0, 1, 0, 0);
    drawing->WriteLine(&at, 2000, 0);
    drawing->WriteLine(&at, 2000, 2000);
    drawing->WriteCurve(&at, 1000, 3000, 0, 2000);
    drawing->WriteLine(&at, 0, 0);
    drawing->WriteEndOfPath();
    drawing->WritePathHeader(&at, 1, 0, 0, 2, -100000, 5);
    drawing->WriteLine(&at, 100000, 70000);
    drawing->WriteEndOfPath();
    drawing->WriteEndOfShape();
    ok = Store(folder, aa ? "packed_aa" : "packed",
               std::string(1, char(1 | aa)) + std::string(reinterpret_cast<const char*>(drawing->GetBytes()), drawing->GetSize())) && ok;
    drawing->Release();
  }
  return ok;
}
