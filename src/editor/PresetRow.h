#pragma once

#include "presetui/PresetList.h"

/** One entry of the editor's preset list: the preset name and the text shown for it. */
using PresetRow = tonvik::presetui::PresetRow;
