#pragma once
// Which problem types a rule offers (the problem-type dialog shows these choices).
struct TiTypeOffer {
    bool normal = true;
    bool column = false;
    bool equation = false;
    bool fillDigits = false;
};
