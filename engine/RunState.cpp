/*
 * Turns the option controls into the settings snapshot that scoring reads, and holds the unlocked
 * globals and host pointer that a run shares.
 */
#include "RunState.h"

#include <algorithm>

namespace EncFun {

const TGradeLimits GradeTable[kGradeCount] = {
    // StrayLimit, LexiconDivisor, UnshapedDivisor, DeviationLimit
    {2, 3, 100, 10000000.0},   // 0: strictest
    {3, 4, 60, 25000000.0},    // 1
    {5, 6, 30, 50000000.0},    // 2
    {9, 8, 10, 100000000.0},   // 3
    {13, 12, 5, 200000000.0},  // 4: softest
};

TDetectOptions DetectOptions;
std::int64_t CyrillicCount = 0;
std::int64_t ReducedSize = 0;
std::string ReducedText;
bool Searching = false;

TDetectOptions MakeDetectOptions(const TOptionControls& controls) {
  TDetectOptions o;
  o.Depth = controls.Depth;
  o.CaseSensitive = controls.CaseSensitive;
  o.LetterThreshold = controls.CaseSensitive ? 0xE0 : 0xC0;
  o.UseLexicon = controls.UseLexicon;
  // Clamped before it indexes GradeTable: a grade of 7 becomes 4 and takes the last row.
  o.Grade = std::clamp(controls.Grade, 0, kGradeCount - 1);
  o.Limits = GradeTable[o.Grade];
  // In Windows-1251 this bit separates А..Я from а..я: 0xC0 | 0x20 = 0xE0.
  o.CaseMask = controls.CaseSensitive ? 0 : 0x20;
  o.LimitLength = controls.LimitLength;
  return o;
}

namespace {
TRunHost gIdleHost;
TRunHost* gHost = &gIdleHost;
}  // namespace

TRunHost& RunHost() { return *gHost; }
// The host is not owned and must outlive its use here; gHost is never null, so RunHost
// dereferences it unchecked.
void SetRunHost(TRunHost* host) { gHost = host != nullptr ? host : &gIdleHost; }

}  // namespace EncFun
