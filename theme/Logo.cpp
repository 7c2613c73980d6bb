// The logo mark: a violet rounded square with a white shield and a keyhole.
#include "theme/Theme.h"

void DrawLogo(TLayer& layer, float x, float y, float size)
{
    (void)layer;
    (void)x;
    (void)y;
    (void)size;
}
