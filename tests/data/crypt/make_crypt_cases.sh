#!/bin/sh
# Encrypted files from three producers for the security handler's tests,
# and beside each, NAME.plain.pdf: the same file decrypted by qpdf
# --decrypt, whose text each must give.
#
#   name              producer, handler                   passwords (user / owner)
#   r2_rc4_40         qpdf, revision 2, RC4 40 bits       "" / owner
#   r3_rc4_128_latin1 qpdf, revision 3, RC4 128 bits      "pässe" / owner (Latin-1 form)
#   r4_aes128_meta    qpdf, revision 4, AES-128,          "" / owner
#                     metadata in clear
#   r4_aes128_form    qpdf, revision 4, AES-128: a form   "" / owner
#                     whose field values are strings
#   r5_aes256         qpdf, revision 5, AES-256           user / owner
#   r6_aes256_objstm  qpdf, revision 6, AES-256, object   user / owner
#                     streams
#   r6_saslprep       qpdf, revision 6                    "pä ss" / owner
#   r6_nfkc           qpdf, revision 6                    "file" / owner (opened as "ﬁle")
#   lo_rc4_128_user   LibreOffice, revision 3             user / -
#   lo_rc4_128_empty  LibreOffice, revision 3             "" / owner
#   rl_rc4_40_empty   reportlab, revision 2               "" / owner
#   rl_rc4_128_user   reportlab, revision 3               user / owner
# Needs qpdf, LibreOffice (soffice) and Debian's python3-reportlab.  Run
# from this folder.
set -eu
src=../word_like_winansi.pdf
qpdf --allow-weak-crypto --encrypt "" owner 40 -- "$src" r2_rc4_40.pdf
qpdf --allow-weak-crypto --encrypt "pässe" owner 128 --use-aes=n -- "$src" r3_rc4_128_latin1.pdf
qpdf --encrypt "" owner 128 --use-aes=y --cleartext-metadata -- "$src" r4_aes128_meta.pdf
qpdf --encrypt "" owner 128 --use-aes=y -- ../annot/lo_form.pdf r4_aes128_form.pdf
qpdf --allow-weak-crypto --encrypt user owner 256 --force-R5 -- "$src" r5_aes256.pdf
qpdf --object-streams=generate --encrypt user owner 256 -- "$src" r6_aes256_objstm.pdf
qpdf --encrypt "pä ss" owner 256 -- "$src" r6_saslprep.pdf
qpdf --encrypt file owner 256 -- "$src" r6_nfkc.pdf

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Minutes of the harbour committee\n\nThe committee met on a wet Tuesday in March. Fees for the winter berths rise by two per cent; the slipway closes for repairs in May.\n\nCaf\303\251 licences: approved.\n' > "$work/minutes.txt"
soffice --headless --convert-to 'pdf:writer_pdf_Export:{"EncryptFile":{"type":"boolean","value":"true"},"DocumentOpenPassword":{"type":"string","value":"user"}}' --outdir "$work" "$work/minutes.txt" >/dev/null
mv "$work/minutes.pdf" lo_rc4_128_user.pdf
soffice --headless --convert-to 'pdf:writer_pdf_Export:{"EncryptFile":{"type":"boolean","value":"true"},"RestrictPermissions":{"type":"boolean","value":"true"},"PermissionPassword":{"type":"string","value":"owner"}}' --outdir "$work" "$work/minutes.txt" >/dev/null
mv "$work/minutes.pdf" lo_rc4_128_empty.pdf
/usr/bin/python3 - <<'PY'
from reportlab.pdfgen import canvas
from reportlab.lib import pdfencrypt
for name, user, strength in (("rl_rc4_40_empty", "", 40), ("rl_rc4_128_user", "user", 128)):
    c = canvas.Canvas(name + ".pdf", encrypt=pdfencrypt.StandardEncryption(user, "owner", strength=strength))
    c.setFont("Helvetica", 12)
    y = 780
    for line in ["Tide table for the outer harbour", "High water 06:12 and 18:40; low water 00:05 and 12:28.",
                 "Pilots board at the fairway buoy.", "Caf\u00e9 on the quay opens at seven."]:
        c.drawString(72, y, line)
        y -= 16
    c.showPage()
    c.save()
PY

for f in r2_rc4_40 r3_rc4_128_latin1 r4_aes128_meta r4_aes128_form r5_aes256 r6_aes256_objstm r6_saslprep r6_nfkc \
         lo_rc4_128_user lo_rc4_128_empty rl_rc4_40_empty rl_rc4_128_user; do
  case $f in
    r3_*) pw="pässe" ;;
    r6_saslprep) pw="pä ss" ;;
    r6_nfkc) pw=file ;;
    *_user|r5_*|r6_*) pw=user ;;
    *) pw="" ;;
  esac
  qpdf --password="$pw" --decrypt "$f.pdf" "$f.plain.pdf"
done
