// SPDX-License-Identifier: MIT
#pragma once

// What the rest of the program uses of the engine (loading, windows, spectra, measures, analyze,
// session_warnings) and of the evaluation (profiles, scoring, quality, relative sharpness,
// stacking logs).
#include "analysis/as3.h"
#include "analysis/core/image.h"
#include "analysis/core/measures.h"
#include "analysis/core/metrics.h"
#include "analysis/core/psd.h"
#include "analysis/core/window.h"
#include "analysis/profiles.h"
#include "analysis/quality.h"
#include "analysis/relative.h"
#include "analysis/scoring.h"
