#!/usr/bin/python3
# A doctor's phone on the practice's calendar server, through python3-caldav (the
# library phone and desktop synchronisers are built on): deletes an event, or changes
# its title, as the doctor would by hand.
#   telephone.py AGENDA COMPTE MOT_DE_PASSE supprimer UID
#   telephone.py AGENDA COMPTE MOT_DE_PASSE titre UID "nouveau titre"
import sys

import caldav

agenda_url, compte, mdp, action, uid = sys.argv[1:6]
client = caldav.DAVClient(url=agenda_url, username=compte, password=mdp)
agenda = client.calendar(url=agenda_url)
evenement = agenda.event_by_uid(uid)
if action == "supprimer":
    evenement.delete()
elif action == "titre":
    evenement.vobject_instance.vevent.summary.value = sys.argv[6]
    evenement.save()
else:
    sys.exit("action inconnue : " + action)
