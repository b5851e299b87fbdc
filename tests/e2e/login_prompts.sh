#!/bin/sh
# What a login program asks, for the telnetd test: a name, then a password with the echo off,
# each without a line feed; what came is written to the file named by $1, then the session
# echoes lines as a room would.
printf 'login: '
read -r name
printf 'Password: '
stty -echo
read -r password
stty echo
printf '\r\n'
printf '%s\n%s\n' "$name" "$password" > "$1"
printf '[ABC12345:01:Taro]welcome %s\r\n' "$name"
exec cat
