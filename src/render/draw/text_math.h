// Fixed-point arithmetic of text output and the device fonts: scaling by a
// transform element, lengths, whole-degree sines and the angle of a vector.
#pragma once

#include "win/types.h"

// The integer part of f x u.
LONG MathScale(float f, LONG u);

// The length of (x, y) rounded up: |y| when x is 0, |x| when y is 0, else the
// smallest m with m x m >= x x x + y x y. Worked out in 64 bits, so rotated
// text at large sizes (both components past 32K) keeps its true length;
// lengths above 0x7FFFFFFF are given as 0x7FFFFFFF.
LONG MathLength(LONG x, LONG y);

// sin and cos of whole degrees (any value, taken modulo 360) x 16384.
LONG MathSin(LONG degrees);
LONG MathCos(LONG degrees);

// The angle of (x, y) in whole degrees, -180..180, y counting upwards.
LONG MathAtanDegrees(SHORT x, SHORT y);

// The escapement (0-359, counter-clockwise) of a font transform's baseline
// vector (m11, m12).
WORD MathEscapement(float m11, float m12);
