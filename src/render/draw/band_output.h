// Sending one band of raster mode to the printer: the band bitmap's rows that
// lie on the page go out as image records at the band origin.
#pragma once

#include "win/ddi.h"

struct Pdev;

// Writes the rows of the band bitmap pso that lie above the page height as
// image records placed at the device's band origin. FALSE when a record
// cannot be written.
BOOL BandSendBits(Pdev* pdev, SURFOBJ* pso);
