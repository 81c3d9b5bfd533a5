#pragma once
// The loaders of the tag loader table: control and bookkeeping tags (frames, labels, exports,
// imports, scenes, attributes, scaling grids, sounds, video, ActionScript 2), display-list tags,
// shapes and sprites. Each reads its tag from the load task's stream and registers what it read
// through the task; none stops the load.

namespace Calyxa::Orl {

class MovieLoadTask;
struct TagInfo;

void NullTagLoader(MovieLoadTask* task, const TagInfo& info);

// Control tags.
void FrameLabelLoader(MovieLoadTask* task, const TagInfo& info);
void ExportLoader(MovieLoadTask* task, const TagInfo& info);
void ImportLoader(MovieLoadTask* task, const TagInfo& info);
void MetadataLoader(MovieLoadTask* task, const TagInfo& info);
void Scale9GridLoader(MovieLoadTask* task, const TagInfo& info);
void SceneAndFrameLabelDataLoader(MovieLoadTask* task, const TagInfo& info);
void DefineBinaryDataLoader(MovieLoadTask* task, const TagInfo& info);
void DebugIDLoader(MovieLoadTask* task, const TagInfo& info);
void SetTabIndexLoader(MovieLoadTask* task, const TagInfo& info);
void FileAttributesLoader(MovieLoadTask* task, const TagInfo& info);
void DefineGradientMapLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_DoActionLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_DoInitActionLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_DefineSoundLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_StartSoundLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_SoundStreamHeadLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_SoundStreamBlockLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_DefineExternalSoundLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_DefineExternalStreamSoundLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_DefineVideoStream(MovieLoadTask* task, const TagInfo& info);

// Display-list tags, shapes and sprites.
void PlaceObjectLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_PlaceObject2Loader(MovieLoadTask* task, const TagInfo& info);
void Orl_PlaceObject3Loader(MovieLoadTask* task, const TagInfo& info);
void Orl_RemoveObjectLoader(MovieLoadTask* task, const TagInfo& info);
void RemoveObject2Loader(MovieLoadTask* task, const TagInfo& info);
void SetBackgroundColorLoader(MovieLoadTask* task, const TagInfo& info);
void ShapeLoader(MovieLoadTask* task, const TagInfo& info);
void SpriteLoader(MovieLoadTask* task, const TagInfo& info);

}  // namespace Calyxa::Orl
