#include "OptionsPanel.h"

EncFun::TOptionControls TOptionsPanel::ReadOptionControls() const { return {}; }
