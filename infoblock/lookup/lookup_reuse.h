// A lookup resolved again and again by one owner (the expander's kept
// placeholders): what a resolution leaves in it is let go between two.
#pragma once

class CVOKLookup;

// Lets go of what the lookup's last resolution left: the collections it
// made, the value it computed, its errors. The steps and options stay, so
// the lookup resolves next as one just read from its text. Not while it
// resolves.
void VOKForgetLookupResolution(CVOKLookup& lookup);
