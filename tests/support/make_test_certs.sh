#!/bin/sh
# Makes the test CA and a server certificate for localhost and 127.0.0.1 in folder $1.
set -eu
dir="$1"
mkdir -p "$dir"
cd "$dir"
printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n' > server.ext
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=QUILLFEN Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout ca.key -out ca.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
  -extfile server.ext -out server.pem.partial 2>/dev/null
mv server.pem.partial server.pem
