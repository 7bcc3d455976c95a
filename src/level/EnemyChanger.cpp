#include "level/EnemyChanger.h"
