#pragma once

// The key of the scrambled creation script shipped beside the program. It only hides the
// script's text from casual reading; the build-time scrambler and the program share it.
inline constexpr const char CreationScriptKey[] = "QvRp";
inline constexpr const char CreationScriptFileName[] = "Quorvane.scr";
