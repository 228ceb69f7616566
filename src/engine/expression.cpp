#include "engine/readers.h"

// The full evaluator comes with the script language; until then a single operand.
int32_t ReadExpression() { return ReadNumber(); }
