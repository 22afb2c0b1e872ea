// The page's files for the module: the pictures painted for dense screens.
#pragma once

#include <string>
#include <vector>

// Takes from the page the pictures painted for `factor` (NAME@2X for a
// factor of 2, and those of each factor dividing it, for every picture of
// the module) that it holds now, for FindResourceData, and notes those it
// holds decoded, each taken as it is first drawn (TakeResourcePixels);
// returns the names of those still on their way. Called with every density
// the page tells, so that drawing asks the page for nothing else.
std::vector<std::string> TakePageFiles(int factor);
