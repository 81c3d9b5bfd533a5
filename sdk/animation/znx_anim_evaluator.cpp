#include "sdk/animation/znx_anim_evaluator.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimEvaluator)
