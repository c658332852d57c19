#pragma once
// The files a command of the console tools reads, found before it writes anything, so that no
// output is written over one of them: a deck with its includes and the files it names, a model
// with its companion files.
#include <string>
#include <vector>

namespace zan::tools {

// An ECLIPSE-format deck or grid file and every file it includes (PATHS aliases resolved, nested
// includes followed), in the order they are met. The walk stops quietly where the text cannot be
// read further: the reader that runs after it reports that with its location.
std::vector<std::string> eclipseDeckFiles(const std::string& deck);

// A native-dialect deck (CMG IMEX or GEM, native): the deck, its included files and the existing
// files its *GRID *IMPORT, *SCHEDULE *IMPORT (and *HISTORY), *VFPTABLES and *TRAJECTORY name. With
// `text`, the deck's text as it will be read under the name `deck`, which is then not itself listed.
std::vector<std::string> nativeDeckFiles(const std::string& deck, const std::string* text = nullptr);

// What loading a geological model reads: an EGRID/INIT pair (either name, or a deck's base name),
// a RESQML package with the HDF5 files of its folder, else an ECLIPSE-format deck and its includes.
std::vector<std::string> geoModelFiles(const std::string& model);

// Refuses outputs before anything is written: one that would replace one of `inputs`
// ("<output>: is an input of this command (<input>); choose another output") or that two outputs
// share ("<output>: is named for two outputs of this command; choose another output"). Empty
// output paths are absent outputs. Throws std::runtime_error with that message.
void refuseOutputsOverInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

}  // namespace zan::tools
