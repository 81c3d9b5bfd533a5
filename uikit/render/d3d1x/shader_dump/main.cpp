// Writes every distinct GLSL program of the UI kit's shader table into a folder, one file a
// program (.vert or .frag), for the build to check with glslangValidator.
//   uikit_shader_dump OUTPUT_FOLDER
#include "uikit/render/d3d1x/shader_table.h"

#include <cstdio>
#include <set>
#include <string>

int main(int argc, char** argv) {
  using Calyxa::Render::D3D1x::ShaderTable;
  if (argc != 2) {
    std::fprintf(stderr, "usage: uikit_shader_dump OUTPUT_FOLDER\n");
    return 2;
  }
  const ShaderTable& table = ShaderTable::Get();
  std::set<const char*> written;
  int count = 0;
  for (int pixel = 0; pixel < 2; ++pixel) {
    const uint32_t records = pixel ? table.GetPixelRecordCount() : table.GetVertexRecordCount();
    for (uint32_t i = 1; i < records; ++i) {
      const auto* record = pixel ? table.GetPixelRecord(i) : table.GetVertexRecord(i);
      if (!record || !record->Source || !written.insert(record->Source).second) continue;
      char name[64];
      std::snprintf(name, sizeof(name), "/%s%04u_level%d.%s", pixel ? "pixel" : "vertex", i, record->Level,
                    pixel ? "frag" : "vert");
      const std::string path = std::string(argv[1]) + name;
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fputs(record->Source, f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "uikit_shader_dump: cannot write %s\n", path.c_str());
        return 1;
      }
      ++count;
    }
  }
  std::printf("%d programs\n", count);
  return 0;
}
