#pragma once
// The problem count that one generation of a rule may ask for.
class RHData;

constexpr int kMinGenerateCount = 1;
constexpr int kMaxGenerateCount = 200;

// True when the head's problem count ("TA") is 1 to 200. A count of 0 and a count above 200
// (or below 0) each have their own notice to the user; the result is then false.
bool CheckGenerateCount(const RHData& head);
