#include "Help.h"
