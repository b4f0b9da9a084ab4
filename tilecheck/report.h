// The check as text: the report for a person, the lines for scripts, and
// the conditions under which a CI run fails.
#pragma once

#include <string>

#include "tilecheck/check.h"

namespace report {

std::string Report(const std::string& setName, const tilecheck::Findings& findings);
// One line a pair of non-empty tiles: "A\tB\tright|below\tscore".
std::string PairLines(const tilecheck::Findings& findings);
// One line a pair of twins: "A\tB\tcommands".
std::string TwinLines(const tilecheck::Findings& findings);

// --fail-on seams=X, twins, or both joined by a comma. Given more than
// once, the gates add up: of several thresholds the lowest holds.
struct FailOn {
    bool seams = false;
    tilecheck::Threshold above;
    bool twins = false;
};
// One --fail-on's value added to the gates.
bool ParseFailOn(const std::string& text, FailOn& failOn);
// Why the run fails, in a few words; empty when it does not.
std::string Failure(const tilecheck::Findings& findings, const FailOn& failOn);

}  // namespace report
