#pragma once
// Diskettes for whole runs: labelled ones, the catalogue listing each yields, and a drive into
// which the operator puts them one after another.

#include <string>
#include <vector>

#include "dialogue/fake_interpreter.h"

namespace diskcat::testing {

FakeDiskette Labelled(const std::string& label);

// A diskette the interpreter cannot read.
FakeDiskette Unreadable();

// The catalogue listing that cataloguing `Labelled(label)` appends to the output catalogue.
std::string CatalogueOf(const std::string& label);

// The n-th listing of the drive finds the n-th diskette; the last one stays in the drive.
void InsertInTurn(FakeInterpreter& interpreter, std::vector<FakeDiskette> diskettes);

}  // namespace diskcat::testing
