#!/bin/sh
# Makes the demo site's MP3 files in folder $1: spoken German texts (espeak-ng) over soft
# tones (sox), encoded with lame. Album files consist of tracks of exactly 8 seconds each,
# which the site's album markup lists.
set -eu
out="$1"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# speech <name> <text>: a mono 22.05 kHz WAV of the text.
speech() {
  espeak-ng -v de -s 150 -w "$work/$1.raw.wav" "$2"
  sox "$work/$1.raw.wav" -r 22050 -c 1 "$work/$1.wav"
}

# track <name> <text> <frequency>: 8 seconds, speech first, then a tone fading out.
track() {
  speech "$1.voice" "$2"
  sox -V1 "$work/$1.voice.wav" "$work/$1.voice3.wav" pad 0 3 trim 0 3
  sox -n -r 22050 -c 1 "$work/$1.tone.wav" synth 5 sine "$3" fade 0.2 5 1.5 gain -14
  sox "$work/$1.voice3.wav" "$work/$1.tone.wav" "$work/$1.wav"
}

# mp3 <name> <wav files...>: the WAVs joined and encoded at 64 kbit/s, constant rate.
mp3() {
  name="$1"
  shift
  sox "$@" "$work/$name.joined.wav"
  lame --quiet -b 64 "$work/$name.joined.wav" "$out/$name.mp3.partial"
  mv "$out/$name.mp3.partial" "$out/$name.mp3"
}

track nz1 "Nachtzug nach Norden. Titel eins: Abfahrt." 330
track nz2 "Titel zwei: Lichter im Schnee." 392
track nz3 "Titel drei: Ankunft am Meer." 440
mp3 nachtzug-nach-norden "$work/nz1.wav" "$work/nz2.wav" "$work/nz3.wav"

track lf1 "Lichter am Fluss. Titel eins: Morgennebel." 262
track lf2 "Titel zwei: Die alte Brücke." 294
track lf3 "Titel drei: Abendlied." 349
mp3 lichter-am-fluss "$work/lf1.wav" "$work/lf2.wav" "$work/lf3.wav"

track st1 "Soundtrack. Thema der Stadt unter dem Eis." 220
mp3 stadt-unter-dem-eis-thema "$work/st1.wav"
track st2 "Soundtrack. Die Tiefe." 196
mp3 stadt-unter-dem-eis-tiefe "$work/st2.wav"

track fm1 "Freie Musik für Videos. Ein kurzes Stück zum Mitnehmen." 523
mp3 freie-musik-morgenlicht "$work/fm1.wav"

speech kap1 "Der alte Kapitän. Teil eins. Am Hafen von Wellersiel lag seit vielen Jahren ein kleines graues Boot."
mp3 der-alte-kapitaen-teil-1 "$work/kap1.wav"
speech kap2 "Der alte Kapitän. Teil zwei. In der Nacht kam der Sturm, und der Kapitän stand am Fenster."
mp3 der-alte-kapitaen-teil-2 "$work/kap2.wav"

speech neb "Stimmen im Nebel. Ein Hörbuch in drei Minuten. Niemand im Dorf wusste, woher die Stimmen kamen."
mp3 stimmen-im-nebel "$work/neb.wav"

speech abd "Ein Abend im Leuchtturm. Die Lampe drehte sich langsam, und unten rauschte das Meer."
mp3 ein-abend-im-leuchtturm "$work/abd.wav"

speech hal "Der Leuchtturm von Hallig Nord. Kapitel eins, gelesen von Erika Beispiel. Als Mia zum ersten Mal auf die Hallig kam, regnete es."
mp3 leuchtturm-von-hallig-nord-kapitel-1 "$work/hal.wav"
