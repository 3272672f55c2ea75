/*
 * Weighs how hard an integer is: 3500 leaves 35 with count 4, and 7.11 + 4 cuts to 11.
 */
#include "numkinds/IntWeight.h"

#include <cmath>

int IntWeight(int n) {
    if (n < 1)
        return 0;
    int count = 0;
    while (n >= 10 && n % 10 == 0) {
        n /= 10;
        count += 2;
    }
    return static_cast<int>(2.0 * std::log(static_cast<double>(n)) + count);
}
