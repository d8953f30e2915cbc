// The detection engine: code pages, scoring, word list, search and the run.
#pragma once

#include "Codepages.h"
#include "Detect.h"
#include "RunState.h"
#include "Scoring.h"
#include "Search.h"
#include "WordList.h"
