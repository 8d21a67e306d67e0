#!/usr/bin/python3
"""Makes a Writer document with filled form fields (two text fields, a
ticked check box, a drop-down list) through LibreOffice's UNO bridge and
exports it to PDF with its form fields.  Run by make_annot_cases.sh:
lo_form.py OUT.pdf WORKDIR (Debian's python3, which has the bridge)."""
import os, subprocess, sys, time, uno
from com.sun.star.beans import PropertyValue
from com.sun.star.awt import Size

out, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
proc = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                         "-env:UserInstallation=file://" + work + "/lo",
                         "--accept=pipe,name=annotform;urp;"])
ctx = None
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for _ in range(120):
    try:
        ctx = resolver.resolve("uno:pipe,name=annotform;urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(0.5)
smgr = ctx.ServiceManager
desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
def prop(n, v):
    p = PropertyValue(); p.Name = n; p.Value = v; return p
doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
text = doc.Text
cur = text.createTextCursor()
form = doc.DrawPage.Forms
frm = doc.createInstance("com.sun.star.form.component.Form")
form.insertByName("Standard", frm)

def control(kind, name, w, h, setup):
    model = doc.createInstance("com.sun.star.form.component." + kind)
    model.Name = name
    setup(model)
    shape = doc.createInstance("com.sun.star.drawing.ControlShape")
    shape.Size = Size(w, h)
    shape.Control = model
    shape.AnchorType = uno.Enum("com.sun.star.text.TextContentAnchorType", "AS_CHARACTER")
    text.insertTextContent(cur, shape, False)

def para(s):
    text.insertString(cur, s, False)

para("Registration form of the harbour office.\n")
para("Name: ")
def name(m): m.Text = "Ada Lovelace"; m.DefaultText = "Ada Lovelace"
control("TextField", "Name", 6000, 700, name)
para("\nCity: ")
def city(m): m.Text = "Kirkwall harbour"; m.DefaultText = "Kirkwall harbour"
control("TextField", "City", 6000, 700, city)
para("\n")
def member(m): m.Label = "Member of the society"; m.State = 1; m.DefaultState = 1
control("CheckBox", "Member", 7000, 700, member)
para("\nBoat: ")
def boat(m):
    m.StringItemList = ("Ferry", "Trawler", "Yacht"); m.Dropdown = True
    m.SelectedItems = (1,); m.DefaultSelection = (1,)
control("ListBox", "Boat", 4000, 700, boat)
para("\nSigned at the quay.")
doc.storeToURL("file://" + out, (prop("FilterName", "writer_pdf_Export"),
    prop("FilterData", uno.Any("[]com.sun.star.beans.PropertyValue", (prop("ExportFormFields", True),)))))
doc.close(True)
try:
    desktop.terminate()
except Exception:
    pass
proc.wait(timeout=60)
