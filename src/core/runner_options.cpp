/*
 * Defines the shared settings object, which starts with its in-class defaults.
 */
#include "core/runner_options.h"

RunnerOptionsState RunnerOptions;
