// The maths family of built-ins and its registration.
// Interim: InitMathFunctions registers only the two weak-reference built-ins until the maths
// family lands.
#pragma once

// Registers the maths family in the built-in function table.
void InitMathFunctions();
