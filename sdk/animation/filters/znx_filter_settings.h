#pragma once
// Process-wide settings that choose and tune the curve filters the readers run after
// building animation, the registry through which channel trees name their time warps while
// a reader or writer of the older native layouts runs, and one query over channel trees.
// Unsynchronised: meant for the single thread that imports or exports.

#include <cstdint>

#include "sdk/foundation/znx_time.h"

class CurveChannelNode;
class ZnxSortedSet;

// 1 gimbal killer, 2 unroll, anything else no rotation filter.
int32_t GetRotationFilterMode();
void SetRotationFilterMode(int32_t mode);
bool GetApplyConstantKeyReducer();
void SetApplyConstantKeyReducer(bool on);
double GetUnrollPrecision();
void SetUnrollPrecision(double precision);
bool GetUnrollQualityCheck();
void SetUnrollQualityCheck(bool on);
bool GetReducerKeepOneKey();
void SetReducerKeepOneKey(bool on);
double GetReducerTranslationPrecision();
void SetReducerTranslationPrecision(double precision);
double GetReducerRotationPrecision();
void SetReducerRotationPrecision(double precision);
double GetReducerScalingPrecision();
void SetReducerScalingPrecision(double precision);
double GetReducerOtherPrecision();
void SetReducerOtherPrecision(double precision);
ZnxTime GetMergePeriod();
void SetMergePeriod(const ZnxTime& period);
// Four flags held for callers; no filter reads them. The first two start true.
bool GetFilterFlag1();
void SetFilterFlag1(bool on);
bool GetFilterFlag2();
void SetFilterFlag2(bool on);
bool GetFilterFlag3();
void SetFilterFlag3(bool on);
bool GetFilterFlag4();
void SetFilterFlag4(bool on);
// Every setting back to its start value (for tests and for hosts that reuse the process).
void ResetFilterSettings();

// Items map a 64-bit key whose low 32 bits are a time-warp id to a CurveChannelNode*. The
// registry stays the installer's; null uninstalls it. Each thread installs its own.
void SetTimeWarpRegistry(ZnxSortedSet* registry);
ZnxSortedSet* GetTimeWarpRegistry();
CurveChannelNode* GetTimeWarpById(int32_t id);
bool GetTimeWarpId(int32_t& id, const CurveChannelNode* node);

// True when the node's subtree (and with recursive its layer chain after it) holds at least
// one key and every key's interpolation bits meet the mask (2: every key constant).
bool AllKeysOfInterpolation(const CurveChannelNode* node, uint32_t mask, bool recursive);
