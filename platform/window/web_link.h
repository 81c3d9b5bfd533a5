#pragma once
// Opening a web address in the user's browser. Only http and https addresses are opened:
// the text comes from UI movies, and handing anything else to the desktop's opener would let
// a movie start local programs or open local files.

// True for an address that starts with "http://" or "https://" (any case) and holds no
// control characters or spaces.
bool IsWebLink(const char* url);

// Opens the address (SDL_OpenURL, else xdg-open started with an argument vector, never a
// shell); false when the address is refused or no opener could be started.
bool OpenWebLink(const char* url);
