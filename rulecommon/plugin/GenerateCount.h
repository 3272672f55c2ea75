#pragma once
// The problem count that one generation of a rule may ask for.
class RHData;

// True when the head's problem count ("TA") is one that a generation may ask for
// (RHData::IsWantedAllowed). A count of 0 and a count above the limit (or below 0) each have
// their own notice to the user; the result is then false.
bool CheckGenerateCount(const RHData& head);
