/*
 * Both impact commands throw EQuorvaneError at once, whatever their arguments.
 */
#include "Cli.h"
#include "QuorvaneErrors.h"
int Cli::impact(const ParsedCommand&) { throw EQuorvaneError("pending"); }
int Cli::impactMany(const ParsedCommand&) { throw EQuorvaneError("pending"); }
