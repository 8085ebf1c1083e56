#pragma once

namespace pelmar {

// Makes the display face bundled with the application ("Suravaram")
// available to this process; silent when it is missing or refused.
void registerFonts();

} // namespace pelmar
