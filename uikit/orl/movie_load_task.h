#pragma once
// Reads one movie file into its MovieLoadData: the loader creates it once the file is open, lets
// it check the header, and then runs it on the calling thread or hands it to the task manager.
// The frame loop that reads the tags comes with the tag loaders; until then the task ends the
// load after the header, with no frame read.

#include "uikit/orl/load_task.h"
#include "uikit/orl/movie_header.h"
#include "uikit/orl/stream.h"

#include <cstdint>

namespace Calyxa {

class File;

namespace Orl {

class MovieDataDef;
class MovieLoadData;

class MovieLoadTask : public LoadTask {
 public:
  // Keeps a reference to the definition's load data; the definition itself is not counted.
  MovieLoadTask(MovieDataDef* dataDef, LoadStates* loadStates, uint32_t loadFlags);

  bool IsValid() const { return loadData_ != nullptr; }
  // The header check on the open file with the load's log, zlib support and parse control; on
  // success the header and file attributes go to the load data, whose load state becomes 1.
  bool ReadHeader(File* file);
  void Execute() override;
  // Before it ran: nothing to stop. While it runs: the load is asked to cancel.
  void OnAbandon(bool started) override;

  Stream& GetStream() { return stream_; }
  const MovieHeaderInfo& GetHeader() const { return header_; }
  const MovieBodyInfo& GetBody() const { return body_; }
  MovieLoadData* GetLoadData() const { return loadData_; }
  MovieDataDef* GetDataDef() const { return dataDef_; }
  uint32_t GetLoadFlags() const { return loadFlags_; }
  uint32_t GetParseFlags() const { return parseFlags_; }

 protected:
  ~MovieLoadTask() override;

 private:
  uint32_t parseFlags_ = 0;
  MovieLoadData* loadData_ = nullptr;
  MovieDataDef* dataDef_;
  Stream stream_;
  MovieHeaderInfo header_;
  MovieBodyInfo body_;
  uint32_t loadFlags_;
};

}  // namespace Orl
}  // namespace Calyxa
