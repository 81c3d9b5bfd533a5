#pragma once
// The Alembic importer as the point-cache object's source of Alembic caches: registered with
// the built-in plug-ins, so that ZnxCache reads archives without naming this folder.

class ZnxCacheAlembicSource;

// A new source over a new importer (ZnxNew); the cache object deletes it.
ZnxCacheAlembicSource* ZnxNewAlembicCacheSource();
// Makes ZnxCache open Alembic caches through ZnxNewAlembicCacheSource.
void ZnxRegisterAlembicCacheSource();
