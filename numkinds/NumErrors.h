#pragma once
// The integer values the number kinds throw (as a plain int, never a class) for an invalid
// number or range. They never cross a module boundary: engines catch them per attempt and
// editors around loading and saving.
//
//   713055 kZSRangeInvalid        an integer range with from > to where a valid one is needed,
//                                 bounds outside the int range at Load or Save, a divisor
//                                 range without a non-zero divisor (ZSRange, YLSRange kind 1)
//   713056 kNumberOutOfRange      an exact result whose parts do not fit an int (FengShu
//                                 arithmetic and lowest forms, YLS arithmetic, ApplyYouHua)
//   713057 kXiaoShuDigits         a decimal whose places cannot hold its digits: unless text
//                                 form, 0 <= CB <= B <= 9 and |X| < 10^B (XiaoShu, YLS kind 2)
//   713058 kXSRangeInvalid        an invalid decimal range (XSRange, YLSRange kind 2)
//   713059 kFengShuZeroDenominator a fraction with denominator 0 outside text form, dividing
//                                 by zero included (FengShu, FSRange, YLS kind 3)
//   713060 kFSRangeInvalid        an invalid fraction range (FSRange, YLSRange kind 3)
//
// Each class header names the operations that throw and which value.
#include "foundation/records/FengShu.h"  // kFengShuZeroDenominator, kNumberOutOfRange

constexpr int kZSRangeInvalid = 713055;
constexpr int kXiaoShuDigits = 713057;
constexpr int kXSRangeInvalid = 713058;
constexpr int kFSRangeInvalid = 713060;
