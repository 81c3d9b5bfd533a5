#pragma once
// The time curve of a weighted cubic segment: over the normalised interval, time is itself a
// Bezier with control values 0, w1, 1 - w2 and 1 (w1 the right weight of the segment's first
// key, w2 the left weight of its last). Weights of one third give time = parameter.

// Time at the Bezier parameter s.
double CurveWeightedTime(double s, double w1, double w2);
// The parameter where the time curve reaches the fraction u: a secant search over [0, 1] on
// the reversed parameter, at most 15 steps, the point kept as a float.
double CurveWeightedParameter(double u, double w1, double w2);
