#!/bin/sh
# Encrypted variants of one small real file, made with qpdf, for the
# security handler's tests: each must give the text of the plain file.
#
#   name              handler                          passwords (user / owner)
#   r2_rc4_40         revision 2, RC4 40 bits          "" / owner
#   r3_rc4_128_latin1 revision 3, RC4 128 bits         "pässe" / owner  (Latin-1 form)
#   r4_aes128_meta    revision 4, AES-128, metadata    "" / owner       (--cleartext-metadata)
#                     left in clear
#   r5_aes256         revision 5, AES-256              user / owner
#   r6_aes256_objstm  revision 6, AES-256, object      user / owner
#                     streams
#   r4_aes128_form    revision 4, AES-128: a form      "" / owner
#                     whose field values are strings
# Needs qpdf.  Run from this folder.
set -eu
src=../word_like_winansi.pdf
qpdf --allow-weak-crypto --encrypt "" owner 40 -- "$src" r2_rc4_40.pdf
qpdf --allow-weak-crypto --encrypt "pässe" owner 128 --use-aes=n -- "$src" r3_rc4_128_latin1.pdf
qpdf --encrypt "" owner 128 --use-aes=y --cleartext-metadata -- "$src" r4_aes128_meta.pdf
qpdf --allow-weak-crypto --encrypt user owner 256 --force-R5 -- "$src" r5_aes256.pdf
qpdf --object-streams=generate --encrypt user owner 256 -- "$src" r6_aes256_objstm.pdf
qpdf --encrypt "" owner 128 --use-aes=y -- ../annot/lo_form.pdf r4_aes128_form.pdf
