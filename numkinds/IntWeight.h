#pragma once
// The number weight of an integer, the measure of how hard a number is that the rules sum
// into a problem's weight: trailing zeros count 2 each, the rest 2 × ln of what remains, cut
// toward zero (1 -> 0, 7 -> 3, 10 -> 2, 100 -> 4, 35 -> 7, 3500 -> 11). Every n below 1
// weighs 0, the lightest.
int IntWeight(int n);
