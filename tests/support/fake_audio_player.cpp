#include "fake_audio_player.h"
