#pragma once
// The term form of a formula: the exact rational function N/D of two polynomials over the
// letters A to H with fraction coefficients, which the engine uses to solve the equation for
// one letter and to test an assignment.
//
// A monomial key is the monomial's letters in ascending order with repetition ("AAB" for
// A×A×B); the constant monomial is " ". A polynomial that loses its last term, or receives only
// zero terms, holds the single term " " with 0 (the zero polynomial).
//
// Parsing splits at the main operator (SplitAtMainOperator) recursively; a leaf is a letter or
// a constant (YLS::IsNumberText). Arithmetic is exact (FengShu); the number kinds' integers
// (713056 out of range, 713059 a zero denominator) pass out of every function here.
#include <array>
#include <map>
#include <string>

#include "foundation/records/FengShu.h"

using Poly = std::map<std::string, FengShu>;
// A value per letter A to H (index letter − 'A').
using LetterValues = std::array<FengShu, 8>;

struct TermForm {
    Poly num{{" ", FengShu(0, 0, 1)}};
    Poly den{{" ", FengShu(0, 0, 1)}};
    std::string common;  // the letters a simplification took out as a common factor
};

// Adds c × key to p (key normalised: letters sorted, blanks dropped, " " when none); a zero
// coefficient adds nothing, a term that becomes zero is removed.
void AddTerm(Poly& p, const std::string& key, const FengShu& c);
bool IsZeroPoly(const Poly& p);
bool IsZero(const FengShu& f);
// False for a text holding a leaf that is neither a letter A to H nor a constant.
bool ParseTermForm(const std::wstring& text, TermForm& out);
// Takes out the letters common to every term of both polynomials and divides every coefficient
// by that of the denominator's first term. Throws 713059 for a zero denominator.
void Simplify(TermForm& form);
// The polynomial's value for the letters' values.
FengShu EvalPoly(const Poly& p, const LetterValues& values);
// The letters of the polynomial's keys, each once, in order of first occurrence.
std::string LettersOf(const Poly& p);
