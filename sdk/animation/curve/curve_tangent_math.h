#pragma once
// The mapping between an automatic tangent value and a derivative, given the slopes L and R
// of the two key intervals around the key (value units per second).
//
// An automatic value of 0 gives the average of L and R, 100 the slope on the key's own side,
// -100 the slope on the other side; beyond +-500 an overshoot term grows quadratically.

float TangentAutoToLeftDerivative(float autoValue, float left, float right);
float TangentAutoToRightDerivative(float autoValue, float left, float right);
// The inverses. Derivatives within 1e-5 of zero are taken as zero, in the caller's variable too.
float TangentLeftDerivativeToAuto(float& derivative, float left, float right);
float TangentRightDerivativeToAuto(float& derivative, float left, float right);
void TangentDerivativesToAuto(float& leftAuto, float& rightAuto, float& leftDerivative,
                              float& rightDerivative, float left, float right);
void TangentAutoToDerivatives(float& leftDerivative, float& rightDerivative, float leftAuto,
                              float rightAuto, float left, float right);
